# Multiplication of two N x N matrices held as lists of lists of floats. The
# entries are multiples of 0.5, so every sum is exact and the printed totals are whole.
N = 100  # @size smoke=20


def make_matrix(n, seed):
    m = []
    for i in range(n):
        row = []
        for j in range(n):
            row.append(((i * seed + j * (seed + 2)) % 10) * 0.5)
        m.append(row)
    return m


def run(n):
    a = make_matrix(n, 1)
    b = make_matrix(n, 2)
    c = []
    for i in range(n):
        ai = a[i]
        row = []
        for j in range(n):
            s = 0.0
            for k in range(n):
                s = s + ai[k] * b[k][j]
            row.append(s)
        c.append(row)
    total = 0.0
    trace = 0.0
    for i in range(n):
        ci = c[i]
        trace = trace + ci[i]
        for j in range(n):
            total = total + ci[j]
    print("trace = " + str(int(trace * 4)) + ", sum = " + str(int(total * 4)))


run(N)
