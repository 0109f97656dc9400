#include "vellumcastprogram.h"

int main(int argc, char** argv)
{
    return runVellumcast(argc, argv);
}
