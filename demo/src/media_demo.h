// The main job's play and record step: a WAVE and a VOX file played on a
// voice channel, then one WAVE record ended by its maximum time.
#ifndef KVRN_MEDIA_DEMO_H
#define KVRN_MEDIA_DEMO_H

#include <cstdio>
#include <string>

// Writes the two files into dir, plays them on the channel, records a WAVE
// file there and prints each completion and the recorded file's header.
// 0 when everything completed and the header's sizes match the file.
int kvrn_media_demo_run(const std::string &channel, const std::string &dir, std::FILE *out);

#endif
