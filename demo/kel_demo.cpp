// The demo host: records a short session into journals a person can read.
// Recording through the public entries arrives with statement writing; until
// then the program says so plainly.
#include <cstdio>

int main() {
    std::puts("kelcore demo: nothing to demonstrate yet");
    return 0;
}
