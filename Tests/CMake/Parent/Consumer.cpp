// Compiled as C++17 by the parent: the library's usage requirements must bring what its headers need.
#include "Controller/CoreController.h"

int main()
{
    return sizeof(CoreController) > 0 ? 0 : 1;
}
