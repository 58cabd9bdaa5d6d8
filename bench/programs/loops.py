# Nested counted loops with integer and floating-point arithmetic (N*N iterations).
N = 3200  # @size smoke=100


def run(n):
    acc = 0
    f = 0.0
    for i in range(n):
        for j in range(n):
            acc = (acc + i * j + j) % 1000003
            f = f + (j % 7) * 0.5
    print("acc = " + str(acc) + ", f = " + str(int(f)))


run(N)
