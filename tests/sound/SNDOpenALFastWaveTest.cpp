// A fast stream as openal-soft's wave writer records it at 192 kHz, the stream's own rate, so that no
// resampling stands between the stream and the file: heard exactly as its static decoding while the
// stream thread keeps up with it, and also where a loaded machine held the thread off until the source
// ran dry (at another rate a gap would shift the resampler's phase, and every later frame with it).
#include "WaveTestSupport.h"

using namespace soundtest;

namespace
{
class SNDOpenALFastWaveTest : public WAVEFIXTURE
{
protected:
  SNDOpenALFastWaveTest() : WAVEFIXTURE(192000) {}
};
} // namespace

TEST_F(SNDOpenALFastWaveTest, AStreamAt192kHzSoundsAsItsStaticDecoding)
{
  // Each of its packets holds about 5 ms, half of what plays between two pumps of the stream thread.
  const FRAMES whole = PlayToTheEnd(Load("stream-stereo-192000.ogg")).Heard();
  ASSERT_GT(whole.size(), static_cast<size_t>(2.9 * rate));
  ExpectSameFrames(whole,
                   PlayStream(static_cast<SNDOPENALSTREAMELEMENT*>(Load("stream-stereo-192000.ogg", true)),
                              [](SNDSTREAMINSTANCE*, SNDOPENALSOURCE*) {})
                       .Heard());
}
