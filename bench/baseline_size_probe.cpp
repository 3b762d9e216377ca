// The baseline of assets_size.cmake: a C++ program that links nothing of ours.
#include <string>

int main(int argc, char** argv) {
    return static_cast<int>(std::string(argc > 1 ? argv[1] : "").size());
}
