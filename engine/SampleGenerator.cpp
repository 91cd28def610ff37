#include "SampleGenerator.h"

#include "Core.h"

bool SampleGenerator::generate (Core&, Pad&)
{
    return false;
}
