// pat2d: asks for the run parameters, trains the network on the six stored
// pictures, presents each clean and each noisy picture, and writes every
// presented and settled picture to "0pattern.txt".
#include "pat2d.h"
#include "run/run.h"

int main() {
    NeuroElement element{};

    userSimdat();
    progRun(&element);
    return 0;
}
