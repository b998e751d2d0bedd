// The effect service's entry point: the host's FxPlug machinery takes over the process.
#include "FxPlug/FxPrincipal.h"

int main() {
    FxPrincipal::startServicePrincipal();
    return 0;
}
