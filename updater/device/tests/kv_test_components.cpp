// The test firmware of the kl570 tool (`kl570 fw make-components`), built
// into the tests so that they load the very files people try updates with.
#include "tools/kl570/fw_components.cpp"  // NOLINT: one writer for the tool and the tests
