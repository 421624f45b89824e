#include "listen_run.h"

#include "adapter_kinds.h"
#include "link_block.h"
#include "new_template_settings.h"

std::optional<TTemplateRun> ListenRun(const THeadlessOptions& options, std::string& error) {
  const uint8_t kind = options.AdapterKind;
  if (!KindHears(kind)) {
    error = KindName(kind) + " adapters cannot receive, and a run without --template sends nothing: "
            "it would have nothing to do";
    return std::nullopt;
  }
  if (!options.BitRate && kind != akSocketCan) {
    error = "a run without --template on an " + KindName(kind) + " adapter needs its bit rate: add --bit-rate N";
    return std::nullopt;
  }
  const uint32_t rate = options.BitRate.value_or(0);
  if (rate != 0) {
    if (const std::string refusal = KindBitRateRefusal(kind, rate); !refusal.empty()) {
      error = "--bit-rate: " + refusal;
      return std::nullopt;
    }
  }
  // The sample point and SJW a new template gets, for a controller this
  // run sets up.
  const TTemplateSettings settings = NewTemplateSettings(rate != 0 ? rate : 500000, 0);
  TTemplateRun run;
  run.CanBaud = rate;
  run.SamplePoint = static_cast<uint32_t>(kSamplePoints[settings.SampleIndex]);
  run.SjwPercent = static_cast<uint32_t>(kSjwPercents[settings.SjwIndex]);
  return run;
}
