# Sorting pseudo-random integers with the built-in sort. The generator is the
# multiplicative one (x * 48271 mod 2^31 - 1): every intermediate stays below 2^53,
# so it is exact in all three languages.
N = 200000  # @size smoke=5000


def run(n):
    v = []
    x = 42
    for i in range(n):
        x = (x * 48271) % 2147483647
        v.append(x)
    v.sort()
    check = 0
    for i in range(n):
        check = (check * 31 + v[i]) % 1000000007
    print("first = " + str(v[0]) + ", last = " + str(v[n - 1]) + ", check = " + str(check))


run(N)
