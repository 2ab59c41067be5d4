// The muxer and file sink stand-ins of the batch encoder's writers: the AVI writer (alias 02),
// the audio writer (05), the FLV muxer (2C) and the test renderer that is also the FLAC sink
// (1B), all on the kit's file sink (tests/support/standins/StandInMuxers.h).
#include "SiblingStandIns.h"
#include "tests/support/standins/StandInMuxers.h"

namespace siblings {

const standin::CreateFunction CreateTestRenderer = &standin::CreateObject<standin::CStandInFlacSink>;
const standin::CreateFunction CreateAviWriter = &standin::CreateObject<standin::CStandInAviWriter>;
const standin::CreateFunction CreateAudioWriter = &standin::CreateObject<standin::CStandInAudioWriter>;
const standin::CreateFunction CreateFlvMuxer = &standin::CreateObject<standin::CStandInFlvMuxer>;

}  // namespace siblings
