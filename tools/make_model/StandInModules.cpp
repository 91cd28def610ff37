#include "StandInModules.h"

#include "engine/Model.h"

#include <random>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace
{
    constexpr int HOP = 256;
    constexpr int NUM_FRAMES = 64;
    constexpr int NOISE_LENGTH = 2 * (2048 + HOP * (NUM_FRAMES - 1));

    constexpr int MEL_FFT_SIZE = 2048;
    constexpr int MEL_HOP = 512;
    constexpr int MEL_FRAMES = 32;
    constexpr int MEL_SIGNAL_LENGTH = MEL_HOP * (MEL_FRAMES - 1) + MEL_FFT_SIZE;
    constexpr int GRIFFIN_LIM_ITERATIONS = 16;

    /** How one instrument is synthesised: a swept, decaying tone with partials, a
        coloured noise with its own envelope (in bursts for claps), a click, and a
        saturation. The latent moves pitch, decay, tone and noise colour around these
        centres. Times in seconds, frequencies in Hz. */
    struct Recipe
    {
        int fftSize = 1024;
        double toneHz = 200.0, pitchSpread = 0.3;
        double sweepRatio = 1.0, sweepTime = 0.02;
        double toneDecay = 0.1, toneLevel = 1.0, toneTilt = 0.8, partialDamping = 0.5;
        std::vector<float> ratios { 1.0f }, levels { 1.0f };
        double noiseLevel = 0.0, noiseHz = 4000.0, noiseWidth = 1.0, colourSpread = 0.5, highpassHz = 100.0;
        double noiseDecay = 0.05, decaySpread = 0.6;
        int bursts = 1;
        double burstGap = 0.01, burstDecay = 0.004;
        double attack = 0.0003, clickLevel = 0.0, drive = 0.0;
    };

    // Inharmonic ratios of metal plates, for hats, cymbals and bells.
    const std::vector<float> METAL_RATIOS { 1.0f, 1.47f, 1.81f, 2.37f, 2.91f };

    Recipe recipeFor (int slot)
    {
        Recipe r;

        switch (slot)
        {
            case 0: // Kick: a round, pitch-dropping body with a soft click
                r.fftSize = 2048; r.toneHz = 52; r.pitchSpread = 0.35; r.sweepRatio = 3.2; r.sweepTime = 0.035;
                r.toneDecay = 0.16; r.ratios = { 1.0f, 2.0f }; r.levels = { 1.0f, 0.08f };
                r.noiseLevel = 0.06; r.noiseHz = 2500; r.noiseWidth = 1.2; r.highpassHz = 500; r.noiseDecay = 0.012;
                r.decaySpread = 0.7; r.clickLevel = 0.25; r.drive = 1.2;
                break;
            case 14: // Kick, house / techno: short, hard click, fast sweep, driven
                r.fftSize = 2048; r.toneHz = 50; r.pitchSpread = 0.25; r.sweepRatio = 4.5; r.sweepTime = 0.018;
                r.toneDecay = 0.09; r.noiseLevel = 0.1; r.noiseHz = 5000; r.highpassHz = 2000; r.noiseDecay = 0.008;
                r.decaySpread = 0.5; r.clickLevel = 0.45; r.drive = 2.2;
                break;
            case 15: // Kick, hip hop / trap: a long, low, saturated boom
                r.fftSize = 2048; r.toneHz = 44; r.pitchSpread = 0.4; r.sweepRatio = 2.2; r.sweepTime = 0.06;
                r.toneDecay = 0.9; r.noiseLevel = 0.02; r.noiseHz = 3000; r.highpassHz = 1000; r.noiseDecay = 0.01;
                r.decaySpread = 0.6; r.clickLevel = 0.12; r.drive = 1.8;
                break;
            case 1: // Snare: a drum tone under a noisy rattle
                r.toneHz = 185; r.sweepRatio = 1.6; r.sweepTime = 0.02; r.toneDecay = 0.08; r.toneLevel = 0.7;
                r.ratios = { 1.0f, 1.68f, 2.4f }; r.levels = { 1.0f, 0.5f, 0.25f };
                r.noiseLevel = 1.0; r.noiseHz = 4500; r.noiseWidth = 1.4; r.colourSpread = 0.6; r.highpassHz = 1000;
                r.noiseDecay = 0.1; r.clickLevel = 0.2; r.drive = 0.8;
                break;
            case 16: // Snare, house / techno: tight and bright
                r.toneHz = 210; r.sweepRatio = 1.4; r.sweepTime = 0.015; r.toneDecay = 0.05; r.toneLevel = 0.55;
                r.ratios = { 1.0f, 1.68f }; r.levels = { 1.0f, 0.4f };
                r.noiseLevel = 1.0; r.noiseHz = 7000; r.noiseWidth = 1.1; r.highpassHz = 2200; r.noiseDecay = 0.085;
                r.clickLevel = 0.35; r.drive = 1.5;
                break;
            case 17: // Snare, hip hop / trap: thin tone, a layered crack and a long tail
                r.toneHz = 250; r.sweepRatio = 1.3; r.toneDecay = 0.045; r.toneLevel = 0.45;
                r.ratios = { 1.0f, 1.5f }; r.levels = { 1.0f, 0.3f };
                r.noiseLevel = 1.0; r.noiseHz = 3200; r.noiseWidth = 1.8; r.highpassHz = 800; r.noiseDecay = 0.2;
                r.bursts = 2; r.burstGap = 0.006; r.burstDecay = 0.004; r.clickLevel = 0.3; r.drive = 2.0;
                break;
            case 2: // Closed hat: short bright noise over metal
                r.toneHz = 3200; r.pitchSpread = 0.2; r.toneDecay = 0.03; r.toneLevel = 0.25; r.ratios = METAL_RATIOS;
                r.levels = { 1.0f, 0.9f, 0.8f, 0.7f, 0.6f };
                r.noiseLevel = 1.0; r.noiseHz = 9000; r.highpassHz = 6000; r.noiseDecay = 0.035; r.decaySpread = 0.5;
                r.clickLevel = 0.1;
                break;
            case 3: // Open hat: the same metal, ringing
                r.toneHz = 3200; r.pitchSpread = 0.2; r.toneDecay = 0.25; r.toneLevel = 0.2; r.ratios = METAL_RATIOS;
                r.levels = { 1.0f, 0.9f, 0.8f, 0.7f, 0.6f };
                r.noiseLevel = 1.0; r.noiseHz = 8500; r.highpassHz = 5500; r.noiseDecay = 0.32; r.decaySpread = 0.4;
                r.attack = 0.001; r.clickLevel = 0.08;
                break;
            case 4: // Clap: four quick bursts of mid noise, then a short room tail
                r.toneLevel = 0.0;
                r.noiseLevel = 1.0; r.noiseHz = 1600; r.highpassHz = 600; r.noiseDecay = 0.13; r.decaySpread = 0.5;
                r.bursts = 4; r.burstGap = 0.0095; r.burstDecay = 0.0045;
                break;
            case 5: // Clave / rim: a short, high wooden tone
                r.toneHz = 2100; r.toneDecay = 0.035; r.ratios = { 1.0f, 2.76f }; r.levels = { 1.0f, 0.3f };
                r.noiseLevel = 0.35; r.noiseHz = 3500; r.highpassHz = 1500; r.noiseDecay = 0.01; r.clickLevel = 0.3;
                break;
            case 6: // Tom: a pitched, slightly falling drum tone
                r.toneHz = 110; r.pitchSpread = 0.6; r.sweepRatio = 1.5; r.sweepTime = 0.05; r.toneDecay = 0.3;
                r.ratios = { 1.0f, 1.5f }; r.levels = { 1.0f, 0.15f };
                r.noiseLevel = 0.12; r.noiseHz = 900; r.noiseWidth = 1.2; r.highpassHz = 200; r.noiseDecay = 0.04;
                r.clickLevel = 0.15; r.drive = 0.8;
                break;
            case 7: // Shaker: a soft-edged burst of high noise
                r.toneLevel = 0.0;
                r.noiseLevel = 1.0; r.noiseHz = 7500; r.noiseWidth = 0.9; r.highpassHz = 4000; r.noiseDecay = 0.055;
                r.attack = 0.012;
                break;
            case 8: // Ride: a bell tone over a long wash of bright noise
                r.toneHz = 620; r.pitchSpread = 0.2; r.toneDecay = 0.5; r.toneLevel = 0.3; r.partialDamping = 0.3;
                r.ratios = { 1.0f, 1.51f, 2.09f, 2.76f, 3.61f, 4.43f }; r.levels = { 0.6f, 0.8f, 0.5f, 0.6f, 0.4f, 0.3f };
                r.noiseLevel = 0.9; r.noiseHz = 8000; r.noiseWidth = 1.3; r.highpassHz = 4500; r.noiseDecay = 0.6;
                r.decaySpread = 0.4; r.clickLevel = 0.12;
                break;
            case 9: // Crash: a wide, long burst of bright noise
                r.toneHz = 1900; r.toneDecay = 0.4; r.toneLevel = 0.15; r.ratios = { 1.0f, 1.34f, 1.79f, 2.43f };
                r.levels = { 1.0f, 0.8f, 0.7f, 0.6f };
                r.noiseLevel = 1.0; r.noiseHz = 6500; r.noiseWidth = 2.0; r.highpassHz = 2500; r.noiseDecay = 0.9;
                r.decaySpread = 0.4; r.attack = 0.0015; r.clickLevel = 0.15;
                break;
            case 10: // Hand drum: a short pitched skin with a slap
                r.toneHz = 280; r.pitchSpread = 0.5; r.sweepRatio = 1.15; r.sweepTime = 0.012; r.toneDecay = 0.14;
                r.ratios = { 1.0f, 1.52f, 2.3f }; r.levels = { 1.0f, 0.25f, 0.12f };
                r.noiseLevel = 0.25; r.noiseHz = 2200; r.highpassHz = 800; r.noiseDecay = 0.015; r.clickLevel = 0.2;
                break;
            case 11: // Snap: two very short bursts with a little body
                r.toneHz = 1500; r.toneDecay = 0.012; r.toneLevel = 0.3;
                r.noiseLevel = 1.0; r.noiseHz = 2600; r.noiseWidth = 0.8; r.highpassHz = 1200; r.noiseDecay = 0.03;
                r.bursts = 2; r.burstGap = 0.004; r.burstDecay = 0.003; r.clickLevel = 0.3;
                break;
            case 12: // Others: a driven two-tone metal knock
                r.toneHz = 560; r.pitchSpread = 0.5; r.toneDecay = 0.16; r.ratios = { 1.0f, 1.51f }; r.levels = { 1.0f, 0.8f };
                r.noiseLevel = 0.1; r.noiseHz = 3000; r.highpassHz = 1000; r.noiseDecay = 0.02; r.clickLevel = 0.1;
                r.drive = 2.5;
                break;
            default:
                throw std::invalid_argument ("no generator in slot " + std::to_string (slot));
        }

        return r;
    }

    // Time-domain synthesis of the hit, then the short-time spectrum that the engine
    // turns back into audio: periodic Hann window, hop 256, 64 frames, bins 1 to N/2.
    // The hit starts at N/2 + 512, the first sample the engine keeps after its trim.
    const char* const GENERATOR_SOURCE = R"(
def controls(self, z):
    return torch.tanh(z.reshape(-1)[:128].reshape(8, 16).mean(1) * 4.0)

def noise(self, length: int, seed: float):
    offset = int((seed - float(int(seed))) * float(self.white.size(0) - length))
    return self.white[offset:offset + length].double()

def forward(self, z):
    c = self.controls(z)
    pitch = float(c[0])
    decay = float(c[1])
    tone = float(c[2])
    colour = float(c[3])
    balance = float(c[4])
    sweep = float(c[5])
    punch = float(c[6])
    width = float(c[7])
    seed = float(torch.abs(z.reshape(-1)[127])) * 7.31 + float(torch.abs(z.reshape(-1)[126])) * 3.17

    n = self.fft_size
    length = n + 16128
    onset = n // 2 + 512
    m = length - onset
    t = torch.arange(m).double() / 44100.0
    decay_scale = 2.0 ** (self.decay_spread * decay)

    f0 = self.tone_hz * 2.0 ** (self.pitch_spread * pitch)
    sweep_ratio = self.sweep_ratio ** (1.0 + 0.5 * sweep)
    freq = f0 * (1.0 + (sweep_ratio - 1.0) * torch.exp(-t / self.sweep_time))
    phase = torch.cumsum(freq, 0) * (2.0 * 3.141592653589793 / 44100.0)
    tone_decay = self.tone_decay * decay_scale
    body = torch.zeros(m).double()
    for k in range(self.ratios.size(0)):
        r = float(self.ratios[k])
        level = float(self.levels[k]) * r ** (self.tone_tilt * tone)
        body = body + level * torch.sin(phase * r) * torch.exp(-t * r ** self.partial_damping / tone_decay)
    body = body / (torch.max(torch.abs(body)) + 1e-12)

    white = self.noise(m, seed)
    spectrum = torch.fft_rfft(white)
    bins = torch.arange(spectrum.size(0)).double() * (44100.0 / m)
    centre = self.noise_hz * 2.0 ** (self.colour_spread * colour)
    octaves = torch.log2((bins + 1.0) / centre) / (self.noise_width * 2.0 ** (0.4 * width))
    shape = torch.exp(-0.5 * octaves * octaves) * (1.0 - torch.exp(-(bins / self.highpass_hz) ** 2))
    coloured = torch.fft_irfft(spectrum * shape, m)
    coloured = coloured / (torch.max(torch.abs(coloured)) + 1e-12)

    envelope = torch.zeros(m).double()
    for b in range(self.bursts - 1):
        start = b * self.burst_gap
        envelope = envelope + (t >= start).double() * torch.exp(-torch.clamp(t - start, min=0.0) / self.burst_decay)
    last = (self.bursts - 1) * self.burst_gap
    envelope = envelope + (t >= last).double() * torch.exp(-torch.clamp(t - last, min=0.0) / (self.noise_decay * decay_scale))

    attack = 1.0 - torch.exp(-t / self.attack)
    click = self.click_level * (1.0 + 0.5 * punch) * torch.exp(-t / 0.0012) * self.noise(m, seed + 0.5)
    tone_level = self.tone_level * 2.0 ** (-0.5 * balance)
    noise_level = self.noise_level * 2.0 ** (0.5 * balance)
    hit = (tone_level * body + noise_level * coloured * envelope) * attack + click
    if self.drive > 0.0:
        hit = torch.tanh(self.drive * 2.0 ** (0.5 * tone) * hit)
    hit = hit * (0.89 / (torch.max(torch.abs(hit)) + 1e-12))

    signal = torch.cat([torch.zeros(onset).double(), hit]).float()
    frames = torch.stft(signal, n, 256, n, torch.hann_window(n), False, "constant", False, True, True)
    return torch.view_as_real(frames[1:, :]).permute(2, 0, 1).unsqueeze(0).contiguous()
)";

    // A local Wiener estimate: the clean state is the local mean plus the share of
    // the local detail that stands above the noise of the timestep. Small timesteps
    // keep nearly everything; large ones smooth the sound towards its outline.
    const char* const DENOISER_SOURCE = R"(
def blur(self, y):
    total = torch.conv2d(y, self.kernel, None, 1, 2)
    count = torch.conv2d(torch.ones_like(y), self.kernel, None, 1, 2)
    return total / count

def forward(self, x, t):
    step = torch.clamp(t.reshape(-1)[:1], 0, 999)
    alpha = self.alphas.index_select(0, step).reshape(1, 1, 1, 1)
    signal_scale = torch.sqrt(alpha)
    noise_scale = torch.sqrt(1.0 - alpha)
    y = x / signal_scale
    mean = self.blur(y)
    spread = self.blur((y - mean) * (y - mean))
    noise_power = (noise_scale / signal_scale) ** 2
    detail_power = torch.clamp(spread - noise_power, min=0.0)
    clean = mean + detail_power / (detail_power + noise_power) * (y - mean)
    return (x - signal_scale * clean) / noise_scale
)";

    // Magnitudes from the pseudo-inverse of the mel bank, phases by Griffin-Lim on
    // the analysis grid (2048-point frames, hop 512, 32 frames), and the part of the
    // signal that lines up with the analysed input (after its 768 samples of padding).
    const char* const VOCODER_SOURCE = R"(
def synthesise(self, magnitude, phase):
    frames = torch.fft_irfft(torch.polar(magnitude, phase), 2048, 1) * self.window
    signal = torch.zeros(self.inverse_window_sum.size(0))
    for f in range(frames.size(0)):
        signal[512 * f:512 * f + 2048] += frames[f]
    return signal * self.inverse_window_sum

def forward(self, mel):
    bands = torch.exp(mel[0])
    magnitude = torch.clamp(torch.matmul(self.inverse_bank, bands), min=0.0)
    magnitude = torch.cat([torch.zeros(1, magnitude.size(1)), magnitude], 0).t().contiguous()
    phase = self.phase
    signal = self.synthesise(magnitude, phase)
    for i in range(self.iterations):
        spectrum = torch.fft_rfft(signal.unfold(0, 2048, 512) * self.window, 2048, 1)
        phase = torch.angle(spectrum)
        signal = self.synthesise(magnitude, phase)
    audio = signal[768:768 + 16384]
    peak = float(torch.max(torch.abs(audio)))
    if peak > 1.0:
        audio = audio / peak
    return audio.reshape(1, 1, 16384)
)";

    torch::Tensor floats (const std::vector<float>& values)
    {
        return torch::tensor (values, torch::dtype (torch::kFloat));
    }

    void setFloat (torch::jit::Module& module, const std::string& name, double value)
    {
        module.register_attribute (name, c10::FloatType::get(), value);
    }

    void setInt (torch::jit::Module& module, const std::string& name, int value)
    {
        module.register_attribute (name, c10::IntType::get(), (int64_t) value);
    }

    /** The tool's own noise, fixed by its seed, so that the same container is written every time. */
    torch::Tensor fixedNoise (int length, unsigned seed, bool uniform)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> flat (-1.0f, 1.0f);
        std::normal_distribution<float> normal;
        std::vector<float> values ((size_t) length);

        for (auto& value : values)
            value = uniform ? flat (generator) : normal (generator);

        return floats (values);
    }
}

torch::jit::Module StandInModules::make (int slot)
{
    if (slot == Model::MEL_DENOISER)
        return denoiser();

    if (slot == Model::VOCODER)
        return vocoder();

    return generator (slot);
}

torch::jit::Module StandInModules::emptyModule (const std::string& name)
{
    // Like any network written in Python, it starts in training mode; the engine
    // switches it to evaluation mode when it loads it.
    torch::jit::Module module (name);
    module.register_attribute ("training", c10::BoolType::get(), true);
    return module;
}

std::string StandInModules::archive (torch::jit::Module& module)
{
    std::ostringstream stream;
    module.save (stream);
    return stream.str();
}

torch::jit::Module StandInModules::generator (int slot)
{
    const auto r = recipeFor (slot);
    auto module = emptyModule ("Generator" + std::to_string (slot));

    module.register_buffer ("white", fixedNoise (NOISE_LENGTH, 1000u + (unsigned) slot, false));
    module.register_buffer ("ratios", floats (r.ratios));
    module.register_buffer ("levels", floats (r.levels));

    setInt (module, "fft_size", r.fftSize);
    setFloat (module, "tone_hz", r.toneHz);
    setFloat (module, "pitch_spread", r.pitchSpread);
    setFloat (module, "sweep_ratio", r.sweepRatio);
    setFloat (module, "sweep_time", r.sweepTime);
    setFloat (module, "tone_decay", r.toneDecay);
    setFloat (module, "tone_level", r.toneLevel);
    setFloat (module, "tone_tilt", r.toneTilt);
    setFloat (module, "partial_damping", r.partialDamping);
    setFloat (module, "noise_level", r.noiseLevel);
    setFloat (module, "noise_hz", r.noiseHz);
    setFloat (module, "noise_width", r.noiseWidth);
    setFloat (module, "colour_spread", r.colourSpread);
    setFloat (module, "highpass_hz", r.highpassHz);
    setFloat (module, "noise_decay", r.noiseDecay);
    setFloat (module, "decay_spread", r.decaySpread);
    setInt (module, "bursts", r.bursts);
    setFloat (module, "burst_gap", r.burstGap);
    setFloat (module, "burst_decay", r.burstDecay);
    setFloat (module, "attack", r.attack);
    setFloat (module, "click_level", r.clickLevel);
    setFloat (module, "drive", r.drive);

    module.define (GENERATOR_SOURCE);
    return module;
}

torch::jit::Module StandInModules::denoiser()
{
    const auto& alphas = Model::getInstance().alphasCumprod;
    auto module = emptyModule ("MelDenoiser");
    module.register_buffer ("alphas", floats (alphas));
    module.register_buffer ("kernel", torch::ones ({ 1, 1, 5, 5 }, torch::dtype (torch::kFloat)));
    module.define (DENOISER_SOURCE);
    return module;
}

torch::jit::Module StandInModules::vocoder()
{
    auto bank = torch::from_blob ((void*) &Model::MEL_BASIS[0][0], { Model::NUM_MEL_BANDS, Model::NUM_MEL_BINS },
                                  torch::dtype (torch::kFloat)).to (torch::kDouble);
    auto inverseBank = at::linalg_pinv (bank).to (torch::kFloat).contiguous();

    auto window = torch::hann_window (MEL_FFT_SIZE, torch::dtype (torch::kFloat));
    auto windowSum = torch::zeros ({ MEL_SIGNAL_LENGTH }, torch::dtype (torch::kFloat));

    for (int f = 0; f < MEL_FRAMES; ++f)
        windowSum.slice (0, f * MEL_HOP, f * MEL_HOP + MEL_FFT_SIZE) += window * window;

    auto inverseWindowSum = torch::where (windowSum > 1.0e-6, 1.0 / windowSum, torch::zeros_like (windowSum));
    auto phase = fixedNoise (MEL_FRAMES * (MEL_FFT_SIZE / 2 + 1), 77u, true).mul (3.14159265f)
                     .reshape ({ MEL_FRAMES, MEL_FFT_SIZE / 2 + 1 });

    auto module = emptyModule ("Vocoder");
    module.register_buffer ("inverse_bank", inverseBank);
    module.register_buffer ("window", window);
    module.register_buffer ("inverse_window_sum", inverseWindowSum.contiguous());
    module.register_buffer ("phase", phase.contiguous());
    setInt (module, "iterations", GRIFFIN_LIM_ITERATIONS);
    module.define (VOCODER_SOURCE);
    return module;
}
