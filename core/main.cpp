/*
 * Hands the process arguments to runApplication, whose result becomes the exit status.
 */
#include "core/app.h"

int main(int argc, char** argv)
{
    return qv::runApplication(argc, argv);
}
