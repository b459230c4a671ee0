"""Checks what clock_subscriber.py printed while Helmix ran in jalv with a rolling transport.

    /usr/bin/python3 check_clock_run.py < subscriber-output

Expects about 60 messages a second while the subscription was renewed,
positions advancing about 48000 a second from about the located 480000,
and no message later than about one period (4 s) after the last renewal.
"""
import sys

PERIOD = 4.0


def main():
    times, positions, rates = [], [], []
    last_renewal = None
    for line in sys.stdin:
        fields = line.split()
        if fields and fields[0] == "renewals-stopped":
            last_renewal = float(fields[1])
        elif len(fields) == 5 and fields[1] == "/zev/transport/seconds" and fields[2] == "hi":
            times.append(float(fields[0]))
            positions.append(int(fields[3]))
            rates.append(int(fields[4]))
    problems = []
    if len(times) < 60 or last_renewal is None:
        print("too few messages (%d) or no end of renewals" % len(times))
        return 1
    if set(rates) != {48000}:
        problems.append("rates %s" % sorted(set(rates)))
    # A steady stretch inside the renewed time, clear of the start and the end.
    steady = [(t, p) for t, p in zip(times, positions) if 1.0 <= t <= last_renewal]
    span = steady[-1][0] - steady[0][0] if len(steady) > 1 else 0.0
    if span < 1.5:
        problems.append("steady stretch of only %.2f s" % span)
    else:
        per_second = (len(steady) - 1) / span
        advance = (steady[-1][1] - steady[0][1]) / span
        print("%.1f messages a second, positions advance %.0f a second" % (per_second, advance))
        if not 45.0 <= per_second <= 70.0:
            problems.append("%.1f messages a second" % per_second)
        if not 0.9 * 48000 <= advance <= 1.1 * 48000:
            problems.append("positions advance %.0f a second" % advance)
    if not 480000 <= positions[0] <= 480000 + 48000 * (times[0] + 3.0):
        problems.append("first position %d is not after the located 480000" % positions[0])
    if any(b < a for a, b in zip(positions, positions[1:])):
        problems.append("positions go back")
    silence = times[-1] - last_renewal
    print("last message %.2f s after the last renewal" % silence)
    if not PERIOD - 1.0 <= silence <= PERIOD + 1.0:
        problems.append("messages ended %.2f s after the last renewal" % silence)
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
