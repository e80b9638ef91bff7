#include "patterns/PatternRules.h"
