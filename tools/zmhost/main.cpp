// zmhost: the command-line host. Loads the built module as LightWave does and drives it.
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: zmhost servers MODULE\n");
    return 2;
  }
  (void)argv;
  return 0;
}
