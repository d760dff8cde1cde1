/*
 * Passes the process arguments on and returns durezavor_main's result as the exit code.
 */
#include "frontend/startup.h"

int main(int argc, char** argv)
{
    return durezavor_main(argc, argv);
}
