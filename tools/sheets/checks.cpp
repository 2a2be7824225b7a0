#include "checks.h"
int CheckSheets(const std::vector<Sheet> &) { return 0; }
int CheckWrittenFiles(const std::vector<Sheet> &, const std::string &) { return 0; }
