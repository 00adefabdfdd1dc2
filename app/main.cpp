#include <cstdio>

int main() {
  std::fputs("The browser window is not built yet; run the tests with scripts/test.sh.\n", stderr);
  return 1;
}
