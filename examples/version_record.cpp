// Prints the version record that is compiled into the library.
#include <cstdio>

#include "ZunaPCmdVersion.h"

int main()
{
    std::printf("ProductName    %s\n", ZUNA_PRODUCT_NAME);
    std::printf("FileVersion    %i.%i.%i.%i\n", ZUNA_VERSION_MAJOR, ZUNA_VERSION_MINOR, ZUNA_VERSION_PATCH,
                ZUNA_VERSION_TWEAK);
    return 0;
}
