#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("zelmora %s\n", ZELMORA_VERSION);
        return 0;
    }
    std::printf("Zelmora %s: the paging engine is not wired up yet.\n", ZELMORA_VERSION);
    return 0;
}
