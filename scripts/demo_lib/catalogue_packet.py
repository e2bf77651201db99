"""VERSAO.XML: the version catalogue as an XML data packet, version 2.0."""
from xml.sax.saxutils import quoteattr

FIELDS = [
    ("ARQUIVO", "string", 60),
    ("DESCRICAO", "string", 80),
    ("VERSAO", "r8", None),
    ("VERSAOSTR", "string", 30),
    ("DATA", "date", None),
    ("HORA", "time", None),
    ("TAMANHO", "r8", None),
    ("ESTADO", "string", 2),
    ("USUARIO", "string", 60),
    ("DATAHORAUPLOAD", "dateTime", None),
]


def record(name, description, version_number, version_text, stamp, size_bytes, state,
           published, user="demonstracao"):
    """One ROW's attributes; stamp and published are date-times."""
    return {
        "ARQUIVO": name,
        "DESCRICAO": description,
        "VERSAO": version_number,
        "VERSAOSTR": version_text,
        "DATA": f"{stamp:%Y%m%d}",
        "HORA": f"{stamp:%H:%M:%S}",
        "TAMANHO": f"{size_bytes / 1024:.2f}",
        "ESTADO": state,
        "USUARIO": user,
        "DATAHORAUPLOAD": f"{published:%Y%m%dT%H:%M}:{published.second:02d}000",
    }


def packet(records):
    """The packet's bytes, UTF-8."""
    fields = "".join(
        f'<FIELD attrname="{name}" fieldtype="{kind}"' + (f' WIDTH="{width}"' if width else "")
        + "/>" for name, kind, width in FIELDS)
    rows = "".join(
        "<ROW" + "".join(f" {name}={quoteattr(values[name])}" for name, _, _ in FIELDS) + "/>\n"
        for values in records)
    return (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            f'<DATAPACKET Version="2.0"><METADATA><FIELDS>{fields}</FIELDS>'
            f'<PARAMS/></METADATA><ROWDATA>\n{rows}</ROWDATA></DATAPACKET>\n').encode("utf-8")
