// Command-line front end to the model.
#include <cstdio>

int main(int argc, char* argv[])
{
    (void)argv;
    if (argc < 2) {
        std::fprintf(stderr, "usage: zaktool tokens|outline|export ...\n");
        return 1;
    }
    return 1;
}
