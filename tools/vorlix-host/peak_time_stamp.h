// libsndfile gives a WAV or AIFF file of float or double samples a PEAK
// chunk that carries the time its header was written, so two renders of the
// same input with the same options would differ in those four bytes. Once
// the file is finished they are set to 0, which says no time is given; the
// peaks themselves stay.
#pragma once

namespace vorlix_tool {

// Finds the PEAK chunk of the finished WAV, RF64 or AIFF file open as `fd`
// among the chunks before its audio and clears its time stamp. True when
// there was nothing to clear too; false, with errno set, when the file could
// not be written.
bool clearPeakTimeStamp(int fd);

}  // namespace vorlix_tool
