"""Checks of a designed set against the equalised measurements it was fitted to."""
import numpy as np

BANDS_HZ = [125, 250, 500, 1000, 2000, 4000, 8000, 12500, 16000]


def band_levels(spectra, freqs, centre):
    sel = (freqs >= centre * 2 ** (-1 / 6)) & (freqs < centre * 2 ** (1 / 6))
    return 10 * np.log10(np.mean(np.abs(spectra[..., sel]) ** 2, axis=-1) + 1e-30)


def nearest(measurements, azimuth, elevation):
    daz = np.abs(((measurements.azimuth - azimuth + 180) % 360) - 180)
    return int(np.argmin(daz + np.abs(measurements.elevation - elevation)))


def ild_db(left, right, freqs, lo=2000.0, hi=8000.0):
    sel = (freqs >= lo) & (freqs <= hi)
    return 10 * np.log10(np.sum(np.abs(left[sel]) ** 2) / np.sum(np.abs(right[sel]) ** 2))


def itd_ms(left, right, freqs, rate, nfft, cutoff=1500.0):
    """Lag of the interaural cross-correlation below cutoff; positive: right ear later."""
    lowpass = (freqs <= cutoff).astype(float)
    corr = np.fft.irfft(left * np.conj(right) * lowpass, nfft)
    max_lag = int(1e-3 * rate)
    lags = np.concatenate([np.arange(0, max_lag + 1), np.arange(-max_lag, 0)])
    values = np.concatenate([corr[:max_lag + 1], corr[-max_lag:]])
    return -lags[int(np.argmax(values))] / rate * 1e3


def report(fs, measurements):
    rendered_left = (fs.encoder @ fs.spectra())  # directions x bins
    mirror = np.array([nearest(measurements, -a, e) for a, e in zip(measurements.azimuth, measurements.elevation)])
    lines = ["order %d, %d Hz, start %d, taps %s" % (fs.order, fs.rate, fs.start, [len(h) for h in fs.filters])]
    w = fs.weights / fs.weights.sum()
    errs = []
    for b in BANDS_HZ:
        d = band_levels(rendered_left, fs.freqs, b) - band_levels(fs.targets, fs.freqs, b)
        errs.append("%g:%.1f/%.1f" % (b, np.sqrt(np.sum(w * d ** 2)), np.max(np.abs(d))))
    lines.append("  band error rms/max dB " + " ".join(errs))
    diffuse = [10 * np.log10(np.sum(w * 10 ** (band_levels(rendered_left, fs.freqs, b) / 10))) for b in BANDS_HZ]
    lines.append("  diffuse level dB " + " ".join("%.1f" % v for v in diffuse))
    lines.append("  hf gain dB at 4k/8k/16k: %s" % " ".join(
        "%.1f" % (20 * np.log10(fs.hf_gain[np.searchsorted(fs.freqs, f)])) for f in (4000, 8000, 16000)))
    for az, el in [(90, 0), (-90, 0), (45, 0), (0, 0), (180, 0), (0, 90), (90, 40), (0, -40)]:
        i = nearest(measurements, az, el)
        j = mirror[i]
        r = (ild_db(rendered_left[i], rendered_left[j], fs.freqs),
             itd_ms(rendered_left[i], rendered_left[j], fs.freqs, fs.rate, fs.nfft))
        k = (ild_db(fs.targets[i], fs.targets[j], fs.freqs),
             itd_ms(fs.targets[i], fs.targets[j], fs.freqs, fs.rate, fs.nfft))
        lines.append("  az %4d el %3d: ILD %.1f dB (KEMAR %.1f), ITD %.3f ms (KEMAR %.3f)" % (az, el, r[0], k[0], r[1], k[1]))
    return "\n".join(lines)
