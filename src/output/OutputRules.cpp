#include "output/OutputRules.h"
