// Numbers of the main window's controls.
#pragma once

namespace run {

enum Control : int {
  kSaveToFile = 5,
  kAddress = 1001,
  kPortUpDown = 1002,
  kPort = 1003,
  kVersion = 1006,
  kCommunity = 1007,
  kAuthPassword = 1010,
  kPrivPassword = 1013,
  kContext = 1014,
  kTimeout = 1015,
  kTimeoutUpDown = 1016,
  kOid = 1017,
  kLineEditor = 1032,
  kSelectablePane = 1045,
  kAuthProtocol = 1047,
  kAuthUser = 1048,
  kPrivProtocol = 1049,
  kAuthProtocolLabel = 1050,
  kAuthUserLabel = 1051,
  kAuthPasswordLabel = 1052,
  kPrivProtocolLabel = 1053,
  kPrivPasswordLabel = 1054,
  kCommunityLabel = 1055,
  kRequestTypeLabel = 1056,
  kRequestType = 1057,
  kRunningPane = 1059,
  kStart = 1060,
  kStop = 1061,
  kClear = 1062,
  kAboutLink = 1063,
  kSubtreeOnly = 1064,  // the "Subtree only" check box by the request type
  kFastWalk = 1065,     // the "Fast walk" check box, under the OID
  kMaxRepetitions = 1066,  // the "Max Reps" field beside it
};

}  // namespace run
