#include "ProcessorFixture.h"

TEST_F (ProcessorFixture, AnswersTheHost)
{
    EXPECT_EQ (processor->getName(), "Velmora");
}
