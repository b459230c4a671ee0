"""Design of one filter set: the filters from every ambiX channel to the left ear.

1. The symmetric left-ear measurements are resampled to the target rate.
2. Diffuse-field equalisation: every response is divided by the root of the
   power average over all measured directions (weighted by area, smoothed in
   third octaves), held constant below LOW_LIMIT_HZ and above HIGH_LIMIT_HZ.
   This removes what all directions share in magnitude (measurement speaker,
   microphones, ear canal), as headphone playback needs.
3. Common phase: below the crossover the phase of the area-weighted mean
   response is divided out of every direction. That removes the common delay
   and the measurement chain's phase (its low-frequency roll-off is far from
   minimum phase) and keeps the interaural differences. Below LOW_LIMIT_HZ the
   measurements are unreliable (the speaker barely radiates there), so each
   response is continued with the magnitude and interaural phase delay it has
   at LOW_LIMIT_HZ.
4. Per frequency, the channel filters are fitted over all measured directions:
   least squares of the complex responses below the crossover (CROSSOVER_HZ),
   magnitude least squares above it (the phase of each direction taken from the
   fit of the previous frequency). Directions are weighted by area; a Tikhonov
   term on the SN3D Gram matrix, rising from 1 to 4 kHz, keeps the fit from
   putting large high-frequency gains into the unmeasured cap below -40 degrees
   (at low frequencies the fit continues smoothly into it).
5. Above the crossover the fitted set loses energy in a diffuse field; a
   smoothed real gain restores the diffuse-field power of the measurements.
6. The filters are cut to their tap counts: a common start for all channels of
   the set (where the windowed filters keep the most energy), a short rising
   half-Hann and a falling half-Hann over the last part of each filter.
"""
from math import gcd

import numpy as np
from scipy.signal import resample_poly

from harmonics import degree_of, diffuse_gram, encoding_matrix

LOW_LIMIT_HZ = 150.0
HIGH_LIMIT_HZ = 16000.0
REGULARISATION = 0.05
REGULARISATION_FROM_HZ = 1000.0
REGULARISATION_FULL_HZ = 4000.0
SMOOTHING_OCTAVES = 1.0 / 3.0
FREQUENCY_STEP_HZ = 44100.0 / 2048.0
FADE_IN_SECONDS = 0.2e-3
FADE_OUT_FRACTION = 0.3


# Least squares up to the crossover, magnitude least squares above. The usual
# choice is N c / (2 pi r): 1.25 kHz for order 2. For order 3 (1.87 kHz by that
# rule) least squares loses up to 10 dB of magnitude in contralateral directions
# between 1.5 and 2 kHz, while the interaural time cue is fully formed below
# 1.5 kHz; so the third order crosses over at 1.5 kHz.
CROSSOVER_HZ = {2: 1250.0, 3: 1500.0}


def crossover_hz(order):
    return CROSSOVER_HZ[order]


def resample(responses, rate_in, rate_out):
    if rate_in == rate_out:
        return responses.copy()
    g = gcd(int(rate_in), int(rate_out))
    return resample_poly(responses, int(rate_out) // g, int(rate_in) // g, axis=-1)


def fft_size(rate):
    return 2 * int(np.ceil(rate / FREQUENCY_STEP_HZ / 2))


def smooth_fractional_octave(power, freqs, octaves):
    """Mean of power over [f 2^-o/2, f 2^o/2] for every bin f."""
    cumulative = np.concatenate([[0.0], np.cumsum(power)])
    lo = np.searchsorted(freqs, freqs * 2 ** (-octaves / 2), side="left")
    hi = np.searchsorted(freqs, freqs * 2 ** (octaves / 2), side="right")
    hi = np.maximum(hi, lo + 1)
    return (cumulative[hi] - cumulative[lo]) / (hi - lo)


def held_outside(values, freqs, low, high):
    out = values.copy()
    k_low = np.searchsorted(freqs, low)
    k_high = np.searchsorted(freqs, high)
    out[:k_low] = out[k_low]
    out[k_high:] = out[k_high - 1]
    return out


def diffuse_power(spectra, weights):
    return (weights[:, None] * np.abs(spectra) ** 2).sum(axis=0) / weights.sum()


def diffuse_equaliser(spectra, weights, freqs):
    """Real gain that brings the smoothed diffuse-field power to 1."""
    power = smooth_fractional_octave(diffuse_power(spectra, weights), freqs, SMOOTHING_OCTAVES)
    return 1.0 / np.sqrt(held_outside(power, freqs, LOW_LIMIT_HZ, HIGH_LIMIT_HZ))


def remove_common_phase(spectra, weights, freqs, up_to_hz):
    """Divide out the phase that all directions share (measurement chain, ear canal).

    It is the phase of the area-weighted mean response, unwrapped and taken up to
    up_to_hz; above, the last value is kept (the fit discards phase there). What
    remains is the phase by which directions differ, the interaural cues.
    """
    mean = (weights[:, None] * spectra).sum(axis=0)
    k_top = int(np.searchsorted(freqs, up_to_hz)) + 1
    phase = np.unwrap(np.angle(mean[:k_top]))
    phase = np.concatenate([phase, np.full(len(freqs) - k_top, phase[-1])])
    phase[0] = 0.0
    return spectra * np.exp(-1j * phase)[None, :]


def continue_low_frequencies(spectra, freqs):
    """Replace bins below LOW_LIMIT_HZ by a constant magnitude and a linear phase
    (a pure delay: the head is small against these wavelengths)."""
    k_low = int(np.searchsorted(freqs, LOW_LIMIT_HZ))
    out = spectra.copy()
    reference = spectra[:, k_low]
    ramp = freqs[:k_low] / freqs[k_low]
    out[:, :k_low] = np.abs(reference)[:, None] * np.exp(1j * np.angle(reference)[:, None] * ramp[None, :])
    return out


def regularisation(freqs):
    """Tikhonov weight per bin: none at low frequencies, where the fit continues
    smoothly into the unmeasured cap, rising to REGULARISATION at high ones,
    where an unconstrained fit would put large gains there."""
    rise = np.clip((np.log2(freqs / REGULARISATION_FROM_HZ + 1e-12)) / np.log2(REGULARISATION_FULL_HZ / REGULARISATION_FROM_HZ), 0.0, 1.0)
    return REGULARISATION * (0.5 - 0.5 * np.cos(np.pi * rise))


def fit_channels(targets, encoder, weights, freqs, k_cross, order):
    """Least squares below k_cross, magnitude least squares from k_cross on."""
    weighted = (weights[:, None] * encoder).T  # channels x directions
    gram = weighted @ encoder
    prior = diffuse_gram(order)
    lambdas = regularisation(freqs)
    fitted = np.zeros((encoder.shape[1], targets.shape[1]), dtype=complex)
    magnitudes = np.abs(targets)
    for k in range(targets.shape[1]):
        solver = np.linalg.solve(gram + lambdas[k] * prior, weighted)
        if k < k_cross:
            wanted = targets[:, k]
        else:
            wanted = magnitudes[:, k] * np.exp(1j * np.angle(encoder @ fitted[:, k - 1]))
        fitted[:, k] = solver @ wanted
    return fitted


def restore_diffuse_power(fitted, targets, encoder, weights, freqs, k_cross):
    wanted = diffuse_power(targets, weights)
    got = diffuse_power(encoder @ fitted, weights)
    gain = np.sqrt(smooth_fractional_octave(wanted, freqs, SMOOTHING_OCTAVES)
                   / np.maximum(smooth_fractional_octave(got, freqs, SMOOTHING_OCTAVES), 1e-30))
    gain[:k_cross] = 1.0
    # Rise over one third octave above the crossover so the two regions join smoothly.
    k_full = int(np.searchsorted(freqs, freqs[k_cross] * 2 ** (1 / 3)))
    if k_full > k_cross:
        blend = 0.5 - 0.5 * np.cos(np.pi * np.arange(k_full - k_cross) / (k_full - k_cross))
        gain[k_cross:k_full] = 1.0 + blend * (gain[k_cross:k_full] - 1.0)
    return fitted * gain[None, :], gain


def half_hann(length, rising):
    if length <= 0:
        return np.zeros(0)
    ramp = 0.5 - 0.5 * np.cos(np.pi * (np.arange(length) + 0.5) / length)
    return ramp if rising else ramp[::-1]


def tap_window(taps, rate):
    fade_in = max(2, int(round(FADE_IN_SECONDS * rate)))
    fade_out = int(round(FADE_OUT_FRACTION * taps))
    window = np.ones(taps)
    window[:fade_in] = half_hann(fade_in, True)
    window[taps - fade_out:] = half_hann(fade_out, False)
    return window


def cut_to_taps(impulses, tap_counts, rate):
    """Common start offset and per-channel windows; returns (filters, start)."""
    nfft = impulses.shape[1]
    windows = [tap_window(n, rate) for n in tap_counts]
    captured = np.zeros(nfft)
    for c, window in enumerate(windows):
        # captured[s] = sum_n window[n]^2 * impulse[(s + n) mod nfft]^2, by circular correlation
        w2 = np.zeros(nfft)
        w2[:len(window)] = window ** 2
        e2 = impulses[c] ** 2
        corr = np.fft.irfft(np.conj(np.fft.rfft(w2)) * np.fft.rfft(e2), nfft)
        captured += corr / (2 * degree_of(c) + 1)
    start = int(np.argmax(captured))
    filters = []
    for c, window in enumerate(windows):
        idx = (start + np.arange(len(window))) % nfft
        filters.append((window * impulses[c, idx]).astype(np.float32))
    return filters, start


class FilterSet:
    def __init__(self, order, rate, filters, start, targets, encoder, weights, freqs, nfft, hf_gain):
        self.order = order
        self.rate = rate
        self.filters = filters
        self.start = start
        self.targets = targets  # equalised measurements, directions x bins
        self.encoder = encoder
        self.weights = weights
        self.freqs = freqs
        self.nfft = nfft
        self.hf_gain = hf_gain

    def spectra(self):
        """Spectra of the final filters, the common start removed (channels x bins)."""
        out = []
        for h in self.filters:
            padded = np.zeros(self.nfft)
            padded[:len(h)] = h
            out.append(np.fft.rfft(padded))
        shift = np.exp(-2j * np.pi * self.freqs * self.start / self.rate)
        return np.array(out) * shift[None, :]


def design_set(measurements, order, rate, tap_counts):
    responses = resample(measurements.left, measurements.rate, rate)
    nfft = fft_size(rate)
    if responses.shape[1] > nfft:
        raise ValueError("FFT too short for the responses")
    freqs = np.fft.rfftfreq(nfft, 1.0 / rate)
    spectra = np.fft.rfft(responses, nfft, axis=1)
    weights = measurements.weights
    targets = spectra * diffuse_equaliser(spectra, weights, freqs)[None, :]
    k_cross = int(np.searchsorted(freqs, crossover_hz(order)))
    targets = remove_common_phase(targets, weights, freqs, freqs[k_cross])
    targets = continue_low_frequencies(targets, freqs)
    encoder = encoding_matrix(order, measurements.azimuth, measurements.elevation)
    fitted = fit_channels(targets, encoder, weights, freqs, k_cross, order)
    fitted, hf_gain = restore_diffuse_power(fitted, targets, encoder, weights, freqs, k_cross)
    impulses = np.fft.irfft(fitted, nfft, axis=1)
    filters, start = cut_to_taps(impulses, tap_counts, rate)
    return FilterSet(order, rate, filters, start, targets, encoder, weights, freqs, nfft, hf_gain)
