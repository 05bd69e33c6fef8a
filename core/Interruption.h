// Long work (encoding, level filtering, quantising, compressing) stops at
// its next step once an interrupt request came, instead of running to its
// end: Ctrl-C ends an import or an export within a second, with nothing
// written.
#pragma once

// Throws RsString("interrupted") when an interrupt request came
// (platform::interrupted()). Called between block rows, levels and pieces.
void stopIfInterrupted();
