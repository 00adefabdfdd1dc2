// Replaced by run control sources.
