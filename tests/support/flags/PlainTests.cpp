// Defines the flag as false; the extern declaration gives the const external linkage.
extern const bool kOrvintaX11Tests;
const bool kOrvintaX11Tests = false;
