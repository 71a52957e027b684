// Inside the stand-in frame: the journal store shared by the recording and the
// reading functions.
#ifndef KVRN_QN5_FRAME_INTERNAL_H
#define KVRN_QN5_FRAME_INTERNAL_H

#include <string>

namespace qn5frame {

// Appends one record (already "name(args)") to the journal and, when
// KVRN_QN5_JOURNAL is set, to that file.
void journal_append(std::string record);

}  // namespace qn5frame

#endif
