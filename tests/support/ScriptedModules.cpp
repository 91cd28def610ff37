/*
 * Compiles small TorchScript modules at run time, builds signals and spectra for them to return,
 * and swaps them into the loaded model's slots. The other module makers go through module, which
 * gives each one the call counter that calls reads. A signal from hit can pass through spectrumOf
 * into constantGenerator, which then returns that spectrum on each call.
 */
#include "ScriptedModules.h"

#include <cmath>

namespace scripted
{
    torch::jit::Module module (const std::string& forwardSignature, const std::string& body, const torch::Tensor& value)
    {
        torch::jit::Module m ("Scripted");
        m.register_attribute ("training", c10::BoolType::get(), false);
        m.register_attribute ("calls", c10::IntType::get(), (int64_t) 0);
        m.register_buffer ("value", value);
        m.register_attribute ("steps", c10::ListType::ofInts(), c10::List<int64_t>());
        // The attributes are registered first because the body is compiled against them here. The
        // body is pasted into the function, so its lines must be indented by four spaces. Counting
        // comes first, so a call that fails in the body still counts.
        m.define ("def forward(self, " + forwardSignature + "):\n    self.calls = self.calls + 1\n" + body);
        return m;
    }

    torch::jit::Module slowModule (const std::string& result, const torch::Tensor& value)
    {
        // The factor 0.001 keeps the numbers finite: each cell goes from 1 to tanh (0.256), about
        // 0.25, then to about 0.016, and on towards zero.
        return module ("z",
            "    a = torch.ones(256, 256)\n"
            "    for i in range(150):\n"
            "        a = torch.tanh(torch.matmul(a, a) * 0.001)\n"
            "    return " + result + "\n",
            value);
    }

    torch::jit::Module constantGenerator (const torch::Tensor& spectrum)
    {
        return module ("z", "    return self.value\n", spectrum);
    }

    int calls (const torch::jit::Module& m)
    {
        return (int) m.attr ("calls").toInt();
    }

    torch::Tensor spectrumOf (const std::vector<float>& signal, int fftSize)
    {
        // from_blob only borrows the vector's memory; clone gives the tensor its own.
        const auto input = torch::from_blob (const_cast<float*> (signal.data()), { (int64_t) signal.size() },
                                             torch::dtype (torch::kFloat)).clone();
        // Without centre padding, N + 16128 samples at a hop of 256 give 1 + 16128 / 256 = 64
        // frames.
        const auto frames = torch::stft (input, fftSize, 256, fftSize, torch::hann_window (fftSize), false,
                                         "constant", false, true, true);
        // Dropping bin 0 leaves N/2 of the N/2 + 1 bins. The real and imaginary parts then move
        // from the last dimension to the front as two channels.
        return torch::view_as_real (frames.slice (0, 1)).permute ({ 2, 0, 1 }).unsqueeze (0).contiguous();
    }

    std::vector<float> hit (int fftSize, float peak)
    {
        const int length = fftSize + 16128;
        const int onset = fftSize / 2 + 512;
        std::vector<float> signal ((size_t) length, 0.0f);

        for (int i = onset; i < length; ++i)
        {
            const double t = (i - onset) / 44100.0;
            // A raised cosine over 64 samples avoids a click at the onset: the gain is 0 at the
            // onset, 0.5 after 32 samples and 1 from 64 on.
            const double rise = std::min (1.0, (i - onset) / 64.0);
            const double smoothRise = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * rise);
            signal[(size_t) i] = (float) (peak * smoothRise * std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * t));
        }

        return signal;
    }

    ScopedModule::ScopedModule (int s, std::optional<torch::jit::Module> replacement)
        : slot (s)
    {
        auto& modules = Model::getInstance().getModules().modules;
        previous = modules[slot];
        // A Module is a handle to shared state, so a caller that kept a copy can still read its
        // calls.
        modules[slot] = std::move (replacement);
    }

    ScopedModule::~ScopedModule()
    {
        Model::getInstance().getModules().modules[slot] = std::move (previous);
    }
}
