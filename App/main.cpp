#include "DisplayConnection.h"
#include "QuilloryApp.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (!DisplayConnection::waitForDisplay()) {
        std::fputs("Quillory: impossibile collegarsi al display X indicato da DISPLAY.\n", stderr);
        return 1;
    }
    return QuilloryApp::run(argc, argv);
}
