// The Windows tests' shared GoogleTest entry; add_wine_test looks for it in
// the folder that calls it.
#include "../win/TestMain.cpp"
