/*
 * Polls for an interrupt request and unwinds the calling work by exception.
 */
#include "core/Interruption.h"

#include "core/RsString.h"
#include "platform/Interrupt.h"

void stopIfInterrupted()
{
    if (platform::interrupted())
        throw RsString("interrupted");
}
