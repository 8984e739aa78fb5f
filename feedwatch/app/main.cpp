#include "Application.h"

int main(int argc, char* argv[])
{
    return runFeedwatch(argc, argv);
}
