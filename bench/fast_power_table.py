# Writes src/equations/fast_power_table.inc: the log2 table of the fast
# extended power (python3 bench/fast_power_table.py > src/equations/fast_power_table.inc).
from decimal import Decimal, getcontext
from fractions import Fraction
getcontext().prec = 80
LN2 = Decimal(2).ln()
def ld_round(fr, bits=64):
    # round Fraction to `bits` significant bits, nearest even; return Fraction
    if fr == 0: return Fraction(0)
    s = -1 if fr < 0 else 1; a = abs(fr)
    e = a.numerator.bit_length() - a.denominator.bit_length()
    while Fraction(2)**e > a: e -= 1
    while Fraction(2)**(e+1) <= a: e += 1
    scale = Fraction(2)**(bits-1-e)
    q = a*scale; n = q.numerator // q.denominator; rem = q - n
    if rem > Fraction(1,2) or (rem == Fraction(1,2) and n % 2): n += 1
    return s*Fraction(n)/scale
def lit(fr):
    if fr == 0: return "0.0L"
    s = "-" if fr < 0 else ""; a = abs(fr)
    # a = n * 2^p with n integer < 2^64
    p = 0
    while a.denominator != 1: a *= 2; p -= 1
    n = a.numerator
    while n % 2 == 0 and n: n //= 2; p += 1
    return f"{s}0x{n:x}p{p}L"
def dec(fr): return Decimal(fr.numerator)/Decimal(fr.denominator)
rows=[]
for i in range(256):
    c = Fraction(256+i,256)
    N = round(Fraction(1024)/c)  # python round of Fraction: banker's, fine
    inv = Fraction(N,1024)
    T = -(dec(inv).ln()/LN2)   # log2(1/inv)
    Tf = Fraction(T)
    hi = ld_round(Tf); lo = ld_round(Tf-hi)
    rows.append((inv,hi,lo))
invln2 = Fraction(1/ (LN2))
chi = ld_round(invln2, 32); clo = ld_round(invln2-chi); cfull = ld_round(invln2)
out=[]
out.append("// Generated: 1/c for c = 1 + i/256 rounded to multiples of 1/1024, and\n// log2 of its reciprocal as a sum of two extended values.")
out.append("constexpr TableRow kLog2Table[256] = {")
for inv,hi,lo in rows:
    out.append(f"    {{{lit(inv)}, {lit(hi)}, {lit(lo)}}},")
out.append("};")
out.append(f"constexpr ext kInvLn2Hi = {lit(chi)};  // 1/ln 2 to 32 bits")
out.append(f"constexpr ext kInvLn2Lo = {lit(clo)};  // the rest of 1/ln 2")
out.append(f"constexpr ext kInvLn2 = {lit(cfull)};")
# max |r|
mx=max(abs((c0:=Fraction(256+i,256))*rows[i][0]-1) for i in range(256))
mx2=max(abs((Fraction(256+i+1,256))*rows[i][0]-1) for i in range(256))
import sys; print("largest |r|:", float(max(mx, mx2)), file=sys.stderr)
sys.stdout.write("\n".join(out)+"\n")
