# String building by concatenation, with calls of the string library on each finished line.
N = 100000  # @size smoke=2000


def run(n):
    total = 0
    hits = 0
    lines = 0
    line = ""
    for i in range(n):
        line = line + "k" + str(i) + ","
        if i % 100 == 99:
            parts = line.split(",")
            total = total + len(line) + len(parts)
            up = line.upper()
            if "K77" in up:
                hits = hits + 1
            if up.startswith("K1"):
                lines = lines + 1
            line = ""
    print("total = " + str(total) + ", hits = " + str(hits) + ", k1 = " + str(lines))


run(N)
