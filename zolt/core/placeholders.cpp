// Entry points of the core that have not landed yet: each does nothing and says so
// by its result. The code that lands one removes it from here.
#include "core/core.h"

