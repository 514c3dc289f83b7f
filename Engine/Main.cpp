// The program's entry point.

#include <Engine/Application.h>
#include <Engine/Platforms/MessageBoxProcess.h>

// Makes both message box calls before the application runs, then returns 0 once Run returns.
int main(int argc, char* argv[]) {
    MessageBoxProcess::ServeIfHelper();
    MessageBoxProcess::Enable();
    Application::Run(argc, argv);
    return 0;
}
