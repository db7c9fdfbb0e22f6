#include "TavoEngine/input/tavoInputServices.h"
