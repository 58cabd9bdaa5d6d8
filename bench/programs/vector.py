# A list grown by append calls and then summed by index.
N = 1000000  # @size smoke=20000


def run(n):
    v = []
    for i in range(n):
        v.append(i * 3 % 1000)
    total = 0
    for i in range(len(v)):
        total = total + v[i]
    print("length = " + str(len(v)) + ", sum = " + str(total))


run(N)
