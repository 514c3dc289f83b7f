// The program's entry point.

#include <Engine/Application.h>

int main(int argc, char* argv[]) {
    Application::Run(argc, argv);
    return 0;
}
