// A focused line edit in its own process; the end-to-end typing test types into it.
#include "../XvfbSession.h"

int main(int argc, char **argv)
{
    return velmora_x11::runTypingTarget(argc, argv);
}
