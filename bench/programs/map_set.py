# A dict and a set of integer keys: inserts, then lookups of which about half miss.
N = 200000  # @size smoke=5000


def run(n):
    m = {}
    s = set()
    for i in range(n):
        m[i] = i * 2
        s.add(i * 3)
    total = 0
    found = 0
    for i in range(n):
        key = (i * 7) % (2 * n)
        if key in m:
            total = total + m[key]
        if key in s:
            found = found + 1
    print("map = " + str(len(m)) + ", set = " + str(len(s)) + ", sum = " + str(total)
          + ", found = " + str(found))


run(N)
