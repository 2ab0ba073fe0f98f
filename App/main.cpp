#include "QuilloryApp.h"

int main(int argc, char **argv)
{
    return QuilloryApp::run(argc, argv);
}
