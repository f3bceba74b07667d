#include "app/App.h"

#include <iostream>

namespace tovrel {

int runApp(int, char**) {
    std::cout << "tovrel\n";
    return 0;
}

}  // namespace tovrel
